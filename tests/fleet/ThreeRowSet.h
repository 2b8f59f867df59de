#pragma once

// The small set the fleet tests run: three parameters, each machine holding them.
inline constexpr char kThreeRowSet[] =
    "AB 000 FUNKTION 0;  255;    0;    7\r\n"
    "AB 001 FUNKTION 1;  255;    0;   14\r\n"
    "AB 002 FUNKTION 2;  255;    0;   21\r\n"
    "BENCH V1\r\n#\r\n#end\r\n";
