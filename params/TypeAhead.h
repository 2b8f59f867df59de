#pragma once
#include <QByteArray>
#include <QChar>

// The grid's type-ahead search: up to three typed characters select the first parameter
// whose number (trimmed of blanks) begins with them. Every stage walks the parameter rows
// from where the last one matched, headings skipped, up to the last entry.
struct TypeAheadSearch {
  int stage = 0;     // characters matched so far, 0..2
  int position = 0;  // the row at which the next stage starts
  QByteArray text1;  // the first matched character
  QByteArray text2;  // the first two
};

// What one typed character did: the row it selects (0 for none) and whether the search
// is over, complete after the third character or abandoned when a stage finds nothing.
struct TypeAheadStep {
  int row = 0;
  bool over = false;
};

class ParameterSet;

// One typed character searches the rows of `set`.
TypeAheadStep ContinueTypeAhead(const ParameterSet& set, TypeAheadSearch& search, QChar key);
// The next character starts a new search.
void EndTypeAhead(TypeAheadSearch& search);
