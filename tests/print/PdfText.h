/*
 * Runs pdftotext with -bbox on a PDF and parses its output with one regular expression into words,
 * each with its page and its box in points. Page tags only advance a page counter, and each word
 * takes the page of the last tag seen. The result offers a page's words, a page's text joined by
 * blanks, and a lookup of a word by page and exact text, all in the order the tool emits them.
 */
#pragma once
// What a PDF shows, read back with poppler's pdftotext: the words with their boxes in
// points, page by page.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTextDocumentFragment>
#include <vector>

struct PdfWord {
  int page = 0;  // 0-based
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  QString text;
};

struct PdfText {
  int pages = 0;
  std::vector<PdfWord> words;

  std::vector<PdfWord> onPage(int page) const {
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
      if (w.page == page) out.push_back(w);
    return out;
  }
  // The words of a page in reading order, joined by blanks.
  QString pageText(int page) const {
    QStringList texts;
    for (const PdfWord& w : onPage(page)) texts << w.text;
    return texts.join(' ');
  }
  // Returns the first match only, as a pointer into words that stays valid while this PdfText is
  // not changed.
  const PdfWord* find(int page, const QString& text) const {
    for (const PdfWord& w : words)
      if (w.page == page && w.text == text) return &w;
    return nullptr;
  }
};

inline PdfText ReadPdf(const QString& path) {
  PdfText out;
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  // Without the tool the test fails here and gets an empty result with zero pages, so a caller's
  // page assertion fails instead of reading words.
  EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is needed to read the printout";
  if (tool.isEmpty()) return out;
  QProcess p;
  p.start(tool, {"-bbox", path, "-"});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString xml = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression tag(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = tag.globalMatch(xml); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0) == "<page ") {
      ++out.pages;
      continue;
    }
    // The page index is pages minus one because a word follows its page tag. The tool writes the
    // text HTML-escaped, so fromHtml turns an entity such as &amp; back into &.
    out.words.push_back({out.pages - 1, m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble(),
                         QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText()});
  }
  return out;
}
