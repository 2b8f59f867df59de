#pragma once

class TForm1;

// The main window's glue for its language: putting the language texts on it. The texts
// themselves are in LanguageTables.h; these routines only place them.
namespace i18n {

struct MainWindowTexts;

// The design texts the main window carries before any language is applied: German
// captions (with the design's own "DATEI ÖFFEN"), short hints, no hints on the toolbar and
// transfer buttons, an empty grid header, no flag.
void ApplyDesignTexts(TForm1& form);

// Captions and hints of the main window's controls (toolbar, grid, memo, edit fields,
// status fields, transfer buttons, group boxes).
void ApplyMainWindowTexts(TForm1& form, const MainWindowTexts& texts);

// Grid header row in language lang; nothing outside 1..5.
void ApplyGridHeader(TForm1& form, int lang);

// The flag of lang visible, the other four hidden; nothing outside 1..5.
void ApplyFlag(TForm1& form, int lang);

// Once at start, after the configuration file was read: grid header, captions and hints,
// flag and all 27 slots of messages and print words in language Sprache, start-up forms.
// For Sprache outside 1..5 nothing is applied.
void ApplyLanguageAtStart(TForm1& form);

// A language chosen in the options dialog: flag, grid header, captions and hints in
// language lang, options-dialog forms. Nothing outside 1..5.
void ApplyChosenLanguage(TForm1& form, int lang);

}  // namespace i18n
