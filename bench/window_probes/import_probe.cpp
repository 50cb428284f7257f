/*
 * Times three steps with one clock and one state, awaited_. A click, a key press or the dialog's
 * open button starts a step through Await(); the first paint that Paints() accepts for it ends it
 * in TakeAfterThisPaint(). Watch() must run before the window is used, as it sets the pointers the
 * filter compares with.
 */
#include "import_probe.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "import_dialog.h"
#include "tform1.h"

void ImportProbe::Watch(TForm1& window) {
    window_ = &window;
    import_button_ = window.findChild<QWidget*>(QStringLiteral("Button6"));
    // An item view draws on its viewport, so paint events arrive there and not at the view.
    window_list_ = window.findChild<QAbstractItemView*>(QStringLiteral("m_list"))->viewport();
    import_button_->installEventFilter(this);
    window_list_->installEventFilter(this);
}

std::optional<std::vector<std::string>> ImportProbe::ChooseFiles(ImportDialog& dialog) {
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("entryView"));
    entry_list_ = list->viewport();
    // Key presses reach the view, paints its viewport, so both need the filter.
    list->installEventFilter(this);
    entry_list_->installEventFilter(this);
    connect(dialog.findChild<QPushButton*>(QStringLiteral("openButton")), &QPushButton::clicked,
            this, [this] { Await(Awaited::kOpen); });
    std::optional<std::vector<std::string>> chosen = DialogRunner::ChooseFiles(dialog);
    // Null again once the dialog is over, so Ctrl+A elsewhere starts no timing.
    entry_list_ = nullptr;
    chosen_count_ = chosen ? chosen->size() : 0;
    return chosen;
}

const char* ImportProbe::Label(Awaited what) {
    switch (what) {
        case Awaited::kListed:
            return "listed";
        case Awaited::kSelectAll:
            return "select all";
        case Awaited::kOpen:
            return "open";
        case Awaited::kNothing:
            break;
    }
    return "";
}

void ImportProbe::Await(Awaited what) {
    awaited_ = what;
    since_.start();
}

// The list the awaited step ends by drawing.
bool ImportProbe::Paints(QObject* watched) const {
    switch (awaited_) {
        case Awaited::kListed:
        case Awaited::kSelectAll:
            return watched == entry_list_;
        case Awaited::kOpen:
            // The count is empty until the dialog has returned, so a repaint of the window's list
            // while the dialog is still closing does not end the step.
            return watched == window_list_ && chosen_count_.has_value();
        case Awaited::kNothing:
            break;
    }
    return false;
}

bool ImportProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == import_button_ && event->type() == QEvent::MouseButtonRelease) {
        Await(Awaited::kListed);
    } else if (event->type() == QEvent::KeyPress && entry_list_ != nullptr &&
               static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        Await(Awaited::kSelectAll);
    } else if (event->type() == QEvent::Paint && Paints(watched)) {
        TakeAfterThisPaint();
    }
    return QObject::eventFilter(watched, event);
}

void ImportProbe::TakeAfterThisPaint() {
    // Cleared before the timer fires, so another paint in between is not taken as well; the lambda
    // keeps its own copy for the label.
    const Awaited taken = awaited_;
    awaited_ = Awaited::kNothing;
    // The filter sees the paint before the widget draws; the clock is read a turn later, with the
    // drawing done.
    QTimer::singleShot(0, this, [this, taken] {
        std::fprintf(stderr, "quorvex: import: %s %lld ms", Label(taken),
                     static_cast<long long>(since_.elapsed()));
        if (taken != Awaited::kOpen) {
            std::fputs("\n", stderr);
            return;
        }
        // Paints() accepts kOpen only with a count set, so the dereference holds.
        std::fprintf(stderr, " (%zu chosen, %d rows in the list)\n", *chosen_count_,
                     window_->Files().Count());
        QCoreApplication::quit();
    });
}
