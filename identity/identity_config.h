/* The names and numbers that identify the plug-in, in one place.
   Read by the C++ identity texts and by the version resource, so keep it to
   plain preprocessor definitions. A packager changes them here only. */
#ifndef JEK_IDENTITY_CONFIG_H
#define JEK_IDENTITY_CONFIG_H

#define JEK_MAKER_NAME "Velmora"
#define JEK_RELEASE_YEARS "2026"
#define JEK_AUTHOR_NAME "the JEK_PL_M3U contributors"
#define JEK_WEB_SITE "https://example.org/jek-pl-m3u"
#define JEK_EMAIL "jek-pl-m3u@example.org"
#define JEK_PRODUCT_ABBREVIATION "VPL"

/* Paragraph 2 of the about text and the copyright entry of the version resource. */
#define JEK_COPYRIGHT_LINE JEK_MAKER_NAME " " JEK_RELEASE_YEARS " " JEK_AUTHOR_NAME
/* Paragraph 1 of the about text and the trademark entry: the registered sign (0xAE). */
#define JEK_TRADEMARK_LINE "\xAE " JEK_MAKER_NAME

#define JEK_FILE_VERSION_NUMBERS 1, 0, 0, 15
#define JEK_PRODUCT_VERSION_NUMBERS 1, 0, 0, 15
#define JEK_FILE_VERSION_TEXT "1.0.0.15"
#define JEK_PRODUCT_VERSION_TEXT "1.0.0.0"

#endif
