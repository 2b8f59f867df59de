#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <ostream>
#include <string>
#include <vector>

#include "link/LinkState.h"

inline void PrintTo(TransferCommands command, std::ostream* os) { *os << "command " << int(command); }
inline void PrintTo(Operation op, std::ostream* os) { *os << "operation " << int(op); }

// "01 F0 02" -> bytes.
inline QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

inline QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// A receive buffer as the transfer engine keeps it: 999 bytes, filled with '0' before each
// send, the received bytes from offset 0.
inline QByteArray RxBuffer(const QByteArray& received) {
  QByteArray b(999, '0');
  b.replace(0, received.size(), received);
  return b;
}

// Every transfer command (1 write one .. 5 compare) in every dialect, for parameterised
// tests, with readable names ("ReadAllDialect2").
struct CommandCase {
  TransferCommands command;
  int dialect;
};

inline std::vector<CommandCase> AllCommandCases() {
  std::vector<CommandCase> cases;
  for (int command = 1; command <= 5; ++command)
    for (int dialect : {0, 1, 2}) cases.push_back({TransferCommands(command), dialect});
  return cases;
}

inline std::string CommandCaseName(const ::testing::TestParamInfo<CommandCase>& info) {
  const char* names[] = {"", "WriteOne", "ReadOne", "WriteAll", "ReadAll", "Compare"};
  return std::string(names[int(info.param.command)]) + "Dialect" + std::to_string(info.param.dialect);
}
