#pragma once
#include <QString>

// Time of day at start-up as text (hours, minutes, seconds); the printout shows it.
extern QString StartZeit;
