# SPDX-License-Identifier: MIT
# The names that identify the plug-in and its maker: a packager changes them
# here. The plug-in's identity texts and version resource are made from them
# (plugin/identity/identity_config.h.in), and the interface checker expects
# them in the version resource; the version numbers come from project(VERSION).
set(JEK_MAKER_NAME "Velmora")
set(JEK_RELEASE_YEARS "2026")
set(JEK_AUTHOR_NAME "the JEK_PL_M3U contributors")
set(JEK_WEB_SITE "https://example.org/jek-pl-m3u")
set(JEK_EMAIL "jek-pl-m3u@example.org")
set(JEK_PRODUCT_ABBREVIATION "VPL")
