/*
 * Defines the global StartZeit, a QString that is empty until it is assigned.
 */
#include "app/StartTime.h"

QString StartZeit;
