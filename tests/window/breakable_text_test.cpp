// Places to break in a box's shown text: after folders' slashes and throughout runs too long
// to be words, never inside a character made of several code points, and nothing else.

#include "breakable_text.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTextBoundaryFinder>

namespace {

// Where a line of `shown` may break, as positions in the text without the added places.
QList<qsizetype> LineMayBreakAt(const QString& shown) {
    QList<qsizetype> places;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < shown.size();
         at = lines.toNextBoundary()) {
        places << at - QStringView(shown).first(at).count(kBreakOpportunity);
    }
    return places;
}

QList<qsizetype> Range(qsizetype from, qsizetype to) {
    QList<qsizetype> range;
    for (qsizetype i = from; i < to; ++i) {
        range << i;
    }
    return range;
}

struct BreakCase {
    const char* name;
    QString text;
    QList<qsizetype> may_break;
    QList<qsizetype> may_not_break;
};

void PrintTo(const BreakCase& c, std::ostream* out) {
    *out << c.name;
}

const QString kLongName = QString(30, u'n');

const BreakCase kCases[] = {
    {"WordsStayWhole",
     QStringLiteral("No such file or directory."),
     {3, 8, 13, 16},
     {1, 4, 9, 18, 24}},
    {"AfterEachSlashInAPath", QStringLiteral("/srv/数据/b.txt"), {1, 5, 8}, {2, 10}},
    {"AWordOfTwentyLettersStaysWhole", QString(20, u'w'), {}, Range(1, 20)},
    {"ALongerRunBreaksBetweenEachCharacter", QString(22, u'w'), Range(1, 22), {}},
    {"ALongNameInAPath",
     QStringLiteral("/d/") + kLongName + QStringLiteral(".txt"),
     Range(3, 37),
     {2}},
};

class BreakOpportunities : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakOpportunities, AreWhereALineMayBreakAndNowhereElse) {
    const BreakCase& c = GetParam();
    const QString shown = WithBreakOpportunities(c.text);
    EXPECT_EQ(QString(shown).remove(kBreakOpportunity), c.text);
    const QList<qsizetype> breaks = LineMayBreakAt(shown);
    for (const qsizetype at : c.may_break) {
        EXPECT_TRUE(breaks.contains(at)) << "no break at " << at;
    }
    for (const qsizetype at : c.may_not_break) {
        EXPECT_FALSE(breaks.contains(at)) << "a break at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, BreakOpportunities, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
                             return std::string(info.param.name);
                         });

// A long run of letters with combining accents, or of emoji with a skin tone, breaks only
// between whole characters.
TEST(BreakOpportunities, NeverSplitACharacter) {
    for (const QString& character : {QStringLiteral("e\u0301"), QStringLiteral("👍🏽")}) {
        const QString text = character.repeated(30) + QStringLiteral("/") + kLongName;
        const QString shown = WithBreakOpportunities(text);
        EXPECT_EQ(QString(shown).remove(kBreakOpportunity), text);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        const QList<qsizetype> places = LineMayBreakAt(shown);
        EXPECT_GT(places.size(), 30);
        for (const qsizetype place : places) {
            characters.setPosition(place);
            EXPECT_TRUE(characters.isAtBoundary()) << place;
        }
    }
}

}  // namespace
