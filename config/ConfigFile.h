#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "config/Settings.h"

// The configuration file "C:\Programme\Parlix\parlix.cfg": three lines holding Sprache,
// ComPort and DruckModus, each a decimal number ended by CR LF.
namespace config {

QString FolderPath();  // "C:\Programme\Parlix"
QString FilePath();    // "C:\Programme\Parlix\parlix.cfg"

// Reads the numbers one after the other; blanks and line ends before a number are skipped
// and the rest of its line is ignored. A number that is missing, is not a number or lies
// outside its range gives that setting its default; the others are unaffected.
Settings Parse(const QByteArray& bytes);

// "S\r\nC\r\nD\r\n".
QByteArray Format(const Settings& settings);

// Start-up: fills *settings (Sprache, ComPort, DruckModus) from the file. On the first run
// the folder is created level by level and the file written with 1, 1, 1. A missing or
// unreadable file gives the defaults, and so does anything that is no regular file of at
// most 4096 bytes (a pipe there would otherwise hold the start for ever). When the folder
// can neither be found nor created, *warning names it with the system's reason (the window
// shows it in one warning box), the settings keep their defaults and the result is false:
// the settings cannot be stored in this run. *warning is also set, with true, when the
// first file cannot be written.
bool LoadConfiguration(Settings* settings, QString* warning = nullptr);

// The values of the file as they stand, without creating or writing anything: the defaults
// when it is missing or unreadable. For programs that must leave the settings alone.
Settings ReadConfiguration();

// End: writes Sprache, ComPort and DruckModus of `settings`, replacing the file. Throws
// std::runtime_error naming the file and the system's reason when it cannot be written.
void StoreConfiguration(const Settings& settings);

}  // namespace config
