#pragma once

// Qt's own dialogs (file, print), the fields' context menus and its names of keys speak the
// chosen language: Qt's translations of the system (Debian qt6-translations-l10n) for
// language 1..5. Qt's error texts stay as they are. Any other number, or translations that
// are not installed, leave Qt's English.
// True when the language's translation is in use.
bool UseQtTexts(int lang);
