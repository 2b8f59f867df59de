#pragma once
// Golden files: an expected output committed under tests/<subsystem>/golden/ and compared
// byte for byte. To write them anew from what the code gives now (then read the diff):
//   PARLIX_GOLDEN_UPDATE=1 build/tests/<subsystem>/<binary> --gtest_filter=<test>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <utility>

// Compares `actual` with tests/<path> (path such as "link/golden/snapshot.par"); with
// PARLIX_GOLDEN_UPDATE set, writes `actual` there instead.
testing::AssertionResult MatchesGolden(const QString& path, const QByteArray& actual);

// `text` with each of the parts that differ from run to run (a temporary folder, a
// pseudo-terminal) replaced by its placeholder, longest first where one holds another.
QByteArray WithPlaceholders(QByteArray text, std::initializer_list<std::pair<QString, const char*>> parts);

// A service log with the date, time and zone that head each record as "<time>".
QByteArray WithLogTimes(const QByteArray& log);
