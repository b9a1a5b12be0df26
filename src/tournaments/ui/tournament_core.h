// The tournament core as the windows include it. Qt defines "slots" as a
// keyword macro, and the bracket has a member of that name: every window
// source includes the core through here, so the member reaches the compiler
// as written whatever Qt header came first.
#pragma once

#pragma push_macro("slots")
#undef slots
#include "tournaments/bracket_layout.h"
#include "tournaments/bracket_text.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"
#pragma pop_macro("slots")
