/*
 * Defines three global 32-bit integers, each starting at zero.
 */
#include "config/Settings.h"

int32_t Sprache = 0;
int32_t ComPort = 0;
int32_t DruckModus = 0;
