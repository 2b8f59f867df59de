#include "params/ValueCell.h"

QByteArray FormatValueCell(const QByteArray& value) {
  const QByteArray t = value.trimmed();
  if (t.isEmpty() || t.size() >= 5) return t;
  return QByteArray(5 - t.size(), ' ') + t;
}

QString FormatValueCell(const QString& value) {
  const QString t = value.trimmed();
  if (t.isEmpty() || t.size() >= 5) return t;
  return QString(5 - t.size(), ' ') + t;
}
