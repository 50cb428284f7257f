/*
 * Adds up what the files of a run came to and words it for the user. LostCharacters is the one
 * measure of loss, used by the totals, the tooltip and RunView's row status, so that these agree.
 * Count is for files that ended without an error; RunView raises `failed` itself.
 */
#include "run_tally.h"

#include <QStringList>

std::uint64_t LostCharacters(const quorvex::FileReport& report) {
    return report.losses.Unrepresentable() + report.losses.undecodable;
}

void RunTally::Count(const quorvex::FileReport& report) {
    // The choice yields the counter itself, not a copy, so exactly one of the two goes up.
    ++(report.written ? converted : unchanged);
    replacements += report.replacements;
    const std::uint64_t lost = LostCharacters(report);
    lost_characters += lost;
    // A file counts once however much it lost: files that lost 2 and 3 characters make 5
    // characters in 2 files.
    files_with_losses += lost > 0 ? 1 : 0;
}

QString TallyText(const RunTally& tally) {
    const QString files = QStringLiteral("已转换 %1 个文件，无需修改 %2 个，失败 %3 个")
                              .arg(tally.converted)
                              .arg(tally.unchanged)
                              .arg(tally.failed);
    QString changes = QStringLiteral("替换 %1 处，").arg(tally.replacements);
    if (tally.lost_characters == 0) {
        changes += QStringLiteral("未丢失字符");
    } else {
        changes += QStringLiteral("丢失 %1 个字符（%2 个文件）")
                       .arg(tally.lost_characters)
                       .arg(tally.files_with_losses);
    }
    return files + QLatin1Char('\n') + changes;
}

namespace {

// "第一个在第 3 行：U+1F600 😀"; bytes that were no text have no character of their own.
QString FirstLossText(const quorvex::ContentExporter::LossPlace& first) {
    const QString where = QStringLiteral("第一个在第 %1 行：").arg(first.line);
    if (first.loss.undecodable) {
        return where + QStringLiteral("无法解码的字节");
    }
    const char32_t character = first.loss.character;
    // Padded to at least four hex digits: 0x41 gives 0041, while 0x1F600 keeps its five.
    const QString code = QString::number(static_cast<std::uint32_t>(character), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0'));
    // The length of 1 is needed, as a lone character has no terminating zero after it.
    return where + QStringLiteral("U+") + code + QLatin1Char(' ') +
           QString::fromUcs4(&character, 1);
}

}  // namespace

QString ReportTip(const quorvex::FileReport& report) {
    QStringList parts{QStringLiteral("替换 %1 处").arg(report.replacements)};
    // Bytes that read both ways and were read in a close call: the user should know which
    // reading was taken, to check the file (and its backup) if it was the wrong one.
    if (report.close_call) {
        parts << (report.kind == quorvex::ekUtf8 ? QStringLiteral("按 UTF-8 读取（也可能是 GBK）")
                                                 : QStringLiteral("按 GBK 读取（也可能是 UTF-8）"));
    }
    if (const std::uint64_t lost = LostCharacters(report); lost > 0) {
        QString losses = QStringLiteral("丢失 %1 个字符").arg(lost);
        // The place of the first loss is optional; without it the tooltip gives the count alone.
        if (report.first_loss) {
            losses += QStringLiteral("，") + FirstLossText(*report.first_loss);
        }
        parts << losses;
    }
    return parts.join(QStringLiteral("；"));
}
