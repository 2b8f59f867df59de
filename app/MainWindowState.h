#pragma once
#include <QList>
#include <QPixmap>
#include <QString>
#include <cstdint>

#include "params/TypeAhead.h"

class QTimer;

// The edit strip as decided when its row was selected: the entry is an ON/OFF switch, its
// value cell at that moment, the comment the field showed as last stored. Leaving the value
// and comment fields judges by it.
struct SelectedEntry {
  bool OnOffParam = false;
  QString PrevValueText;
  QString ShownComment;
};

// The grid's type-ahead search and Timer2 (3000 ms, stopped), which ends it.
struct GridTypeAhead {
  TypeAheadSearch Search;
  QTimer* Timer2 = nullptr;
};

// The status animation: frames 0, 1, 2 (89 x 65), the index of the next one, and Timer1
// (500 ms, running), which also shows the link's dialect.
struct StatusAnimation {
  QList<QPixmap> ImageList2;
  int32_t AnimFrame = 0;
  QTimer* Timer1 = nullptr;

  // The frame to draw now, or none; the next call gives the one after it.
  const QPixmap* NextFrame() {
    const QPixmap* frame = AnimFrame >= 0 && AnimFrame < ImageList2.size() ? &ImageList2[AnimFrame] : nullptr;
    AnimFrame = AnimFrame >= 2 ? 0 : AnimFrame + 1;
    return frame;
  }
};
