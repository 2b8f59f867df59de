/*
 * Defines the global StartZeit text, empty until something assigns it.
 */
#include "config/StartTime.h"

QString StartZeit;
