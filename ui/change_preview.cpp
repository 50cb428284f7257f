#include "change_preview.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>
#include <exception>

#include "base/stream_errors.h"
#include "diff/file_diff.h"

namespace {

// Colours a diff's lines by their first characters.
class DiffColours : public QSyntaxHighlighter {
  public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

  protected:
    // The three-character file headers are tested before the single signs, since "+++" also starts
    // with '+' and would otherwise turn green. Context lines return early and keep the default
    // format.
    void highlightBlock(const QString& line) override {
        QTextCharFormat format;
        if (line.startsWith(QStringLiteral("+++")) || line.startsWith(QStringLiteral("---"))) {
            format.setFontWeight(QFont::Bold);
        } else if (line.startsWith(QStringLiteral("@@"))) {
            format.setForeground(QColor(0x00, 0x60, 0xA0));
        } else if (line.startsWith(u'-')) {
            format.setForeground(QColor(0xB0, 0x00, 0x00));
        } else if (line.startsWith(u'+')) {
            format.setForeground(QColor(0x00, 0x80, 0x00));
        } else {
            return;
        }
        setFormat(0, static_cast<int>(line.size()), format);
    }
};

// Takes the diff up to the limit; past it the run is asked to stop.
class LimitedText : public quorvex::RunObserver {
  public:
    explicit LimitedText(const std::atomic<bool>& stop) : stop_(stop) {}

    void Add(std::string_view text) {
        const std::size_t room = kPreviewLimit - std::min(kPreviewLimit, text_.size());
        text_.append(text.substr(0, room));
        cut_ = cut_ || text.size() > room;
    }
    bool StopWanted() override { return cut_ || stop_.load(); }
    const std::string& Text() const { return text_; }
    bool Cut() const { return cut_; }

  private:
    const std::atomic<bool>& stop_;
    std::string text_;
    bool cut_ = false;
};

}  // namespace

ChangePreview::ChangePreview(QWidget* parent, const QString& text) : QDialog(parent) {
    setObjectName(QStringLiteral("ChangePreview"));
    setWindowTitle(QStringLiteral("预览更改"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("DiffText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The document owns the highlighter as its child, so no pointer is kept.
    new DiffColours(text_->document());
    text_->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Close has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(720, 480);
}

QString ChangePreview::Text() const {
    return text_->toPlainText();
}

QString PreviewText(const std::string& path, const quorvex::ConversionSettings& settings,
                    const quorvex::CodePage& ansi, const std::atomic<bool>& stop) {
    LimitedText diff(stop);
    try {
        const quorvex::DiffSink sink = [&diff](std::string_view text) { diff.Add(text); };
        quorvex::DiffFile(path, settings, ansi, quorvex::DiffOptions{}, sink, diff);
    } catch (const quorvex::EConversionStopped&) {
        // Cut at the limit: what was taken is shown.
    } catch (const std::exception& error) {
        return QString::fromUtf8(quorvex::ErrorBoxText(error.what()));
    }
    if (diff.Text().empty()) {
        return QStringLiteral("转换不会改变此文件。");
    }
    QString text = QString::fromUtf8(diff.Text());
    if (diff.Cut()) {
        text += QStringLiteral("\n……（更改太多，其余未显示）");
    }
    return text;
}
