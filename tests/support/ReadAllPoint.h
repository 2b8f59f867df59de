#pragma once
// A read-all kept as a point, as the engine reports one: the control gave `values` for every
// row of `set`. The benchmarks grow their histories with it.
#include <QDateTime>
#include <random>
#include <vector>

#include "history/HistoryKeeper.h"

// The facts of that read-all. The values drift: `changes` of them take a new random value
// first (all start as the set's).
inline history::CommandFacts ReadAllFacts(const QString& machine, const ParamFile& set, std::vector<QByteArray>* values,
                                          std::mt19937* random, int changes, const QDateTime& when) {
  if (values->empty())
    for (const ParamEntry& e : set.entries) values->push_back(e.wert);
  for (int k = 0; k < changes; ++k)
    (*values)[(*random)() % values->size()] = QByteArray::number(int((*random)() % 9999)).rightJustified(5, ' ');
  history::CommandFacts facts;
  facts.machine = machine;
  facts.command = TransferCommands::ReadAll;
  facts.comPort = 1;
  facts.device = QStringLiteral("/dev/ttyUSB0");
  facts.dialect = 2;
  facts.result = CommandResult::Done;
  facts.when = when;
  for (size_t i = 0; i < values->size(); ++i) {
    RowOutcome o;
    o.row = int(i) + 1;
    o.num = set.entries[i].num;
    o.pc = set.entries[i].wert;
    o.control = (*values)[i];
    facts.outcomes << o;
  }
  return facts;
}

inline bool KeepReadAll(const QString& folder, const QString& machine, const ParamFile& set,
                        std::vector<QByteArray>* values, std::mt19937* random, int changes, const QDateTime& when) {
  history::Keeper keeper(QStringLiteral("cli"), folder);
  return keeper.Keep(set, ReadAllFacts(machine, set, values, random, changes, when)).committed;
}
