/*
 * Keeps the matching and run options in checkable actions, which are the only place their state is
 * held: Options() and Choices() read it back from them. A toggle, by key, menu or SetDefaults(),
 * emits a signal carrying the full set of its group, and the find box's placeholder follows the
 * matching one. The window owns the actions, so the same ones can appear in the menu of each text
 * box and outlive those menus.
 */
#include "match_option_actions.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStringList>
#include <QWidget>

// The case action is the inverse of the option: it is checked when ignore_case is false.
// Options(), SetDefaults() and this constructor must all turn it the same way.
MatchOptionActions::MatchOptionActions(QWidget& window, const quorvex::MatchOptions& options,
                                       const RunChoices& choices)
    : QObject(&window),
      regex_(AddMatchOption(window, "RegexOption", QStringLiteral("正则表达式"), Qt::Key_R,
                            options.regex)),
      case_sensitive_(AddMatchOption(window, "CaseOption", QStringLiteral("区分大小写"), Qt::Key_C,
                                     !options.ignore_case)),
      whole_word_(AddMatchOption(window, "WholeWordOption", QStringLiteral("全字匹配"), Qt::Key_W,
                                 options.whole_word)),
      strict_(AddRunOption(window, "StrictOption", QStringLiteral("严格模式"), choices.strict)),
      keep_going_(AddRunOption(window, "KeepGoingOption", QStringLiteral("出错时继续"),
                               choices.keep_going)),
      reset_(new QAction(QStringLiteral("恢复默认"), &window)) {
    reset_->setObjectName(QStringLiteral("ResetOption"));
    connect(reset_, &QAction::triggered, this, &MatchOptionActions::resetRequested);
}

// setChecked emits toggled only for an action whose state really changes, so options already at
// their defaults cause no signal. Each change is told on its own: with two matching options to put
// back, changed comes twice, the first time with the second option still at its old value.
void MatchOptionActions::SetDefaults() {
    const quorvex::MatchOptions defaults;
    regex_->setChecked(defaults.regex);
    case_sensitive_->setChecked(!defaults.ignore_case);
    whole_word_->setChecked(defaults.whole_word);
    strict_->setChecked(false);
    keep_going_->setChecked(false);
}

QAction* MatchOptionActions::AddOption(QWidget& window, const char* name, const QString& text,
                                       bool checked) {
    auto* action = new QAction(text, &window);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

QAction* MatchOptionActions::AddMatchOption(QWidget& window, const char* name, const QString& text,
                                            Qt::Key key, bool checked) {
    // The starting state is set inside AddOption, before toggled is connected. Connecting earlier
    // would call Options() while the constructor is still filling in the actions it reads.
    QAction* action = AddOption(window, name, text, checked);
    // Alt with a letter: the labels have no mnemonics, and the text boxes type nothing for it.
    action->setShortcut(QKeySequence(Qt::ALT | key));
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to a widget; the context menus exist just
    // while open, so the window itself has to hold the action.
    window.addAction(action);
    connect(action, &QAction::toggled, this, [this] { emit changed(Options()); });
    return action;
}

QAction* MatchOptionActions::AddRunOption(QWidget& window, const char* name, const QString& text,
                                          bool checked) {
    QAction* action = AddOption(window, name, text, checked);
    connect(action, &QAction::toggled, this, [this] { emit choicesChanged(Choices()); });
    return action;
}

quorvex::MatchOptions MatchOptionActions::Options() const {
    quorvex::MatchOptions options;
    options.regex = regex_->isChecked();
    options.ignore_case = !case_sensitive_->isChecked();
    options.whole_word = whole_word_->isChecked();
    return options;
}

RunChoices MatchOptionActions::Choices() const {
    // Filled by position, so the order has to follow that of RunChoices; two swapped flags would
    // still compile.
    return {strict_->isChecked(), keep_going_->isChecked()};
}

void MatchOptionActions::AddToContextMenu(QLineEdit& edit) {
    // With this policy the box emits customContextMenuRequested instead of opening its standard
    // menu itself.
    edit.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&edit, &QWidget::customContextMenuRequested, this, [this, &edit](const QPoint& at) {
        QMenu* menu = CreateContextMenu(edit);
        // A new menu is made for each request and popup() returns at once, so the menu has to
        // delete itself when closed. The shared actions stay, as adding them to a menu does not
        // hand them over.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(edit.mapToGlobal(at));
    });
    // Many keyboards have no menu key; Shift+F10 is the other key desktops open a menu with.
    auto* open = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &edit);
    // Only the box that has the focus answers, so several boxes in one window can each have this
    // key.
    open->setContext(Qt::WidgetShortcut);
    connect(open, &QShortcut::activated, &edit, [&edit] {
        // Goes the same way as a mouse request, with the text cursor's place in the box's own
        // coordinates, which the handler above maps to the screen.
        emit edit.customContextMenuRequested(
            edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    });
}

QMenu* MatchOptionActions::CreateContextMenu(QLineEdit& edit) const {
    QMenu* menu = edit.createStandardContextMenu();
    menu->setObjectName(QStringLiteral("TextMenu"));
    // The matching options stay last, where the keyboard reaches them from the bottom.
    menu->addSeparator();
    menu->addAction(reset_);
    menu->addSeparator();
    menu->addActions({strict_, keep_going_});
    menu->addSeparator();
    menu->addActions({regex_, case_sensitive_, whole_word_});
    return menu;
}

void MatchOptionActions::ShowIn(QLineEdit& find) {
    // The signal reports only later changes, so the state at the start is shown here.
    find.setPlaceholderText(Summary(Options()));
    find.setToolTip(
        QStringLiteral("右键菜单或 Alt+R、Alt+C、Alt+W：正则表达式、区分大小写、全字匹配"));
    // With the find box as the receiver, the connection ends when the box is destroyed, and the
    // captured reference is not used after that.
    connect(this, &MatchOptionActions::changed, &find,
            [&find](const quorvex::MatchOptions& options) {
                find.setPlaceholderText(Summary(options));
            });
}

// Names the case option when case is ignored, the opposite of its action's label. Ignoring case
// with whole words gives "不区分大小写·全字"; with none of the three set the result is empty, and so is
// the placeholder.
QString MatchOptionActions::Summary(const quorvex::MatchOptions& options) {
    QStringList shown;
    if (options.regex) {
        shown << QStringLiteral("正则");
    }
    if (options.ignore_case) {
        shown << QStringLiteral("不区分大小写");
    }
    if (options.whole_word) {
        shown << QStringLiteral("全字");
    }
    return shown.join(QChar(0x00B7));
}
