/* SPDX-License-Identifier: MIT */
/* The one export the validator has beside the plug-in's: a validator that
   finds it in the file it is to pass its calls on to knows that file for a
   validator, whatever the file is called, and refuses to call itself. The
   C preprocessor reads this file for the .def file too. */
#ifndef JEK_VALIDATOR_STAND_IN_MARK_H
#define JEK_VALIDATOR_STAND_IN_MARK_H

#define JEK_VALIDATOR_MARK JEK_VALIDATOR_StandIn

#endif
