#pragma once

#include <QObject>
#include <QString>

#include "run_choices.h"
#include "search/match_options.h"

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

// The window's three ways of matching the texts to find, as checkable actions: "正则表达式"
// (Alt+R), "区分大小写" (Alt+C, checked by default) and "全字匹配" (Alt+W). The window has
// no room for more controls, so they sit at the end of the text boxes' context menus (the
// menu key or Shift+F10 opens them from the keyboard) and their keys work anywhere in the
// window; the find box's grey placeholder names those that differ from the defaults.
// Beside them, before them in the menus, the two options of a run (RunChoices): "严格模式"
// and "出错时继续", both off by default, without keys of their own. Above them "恢复默认"
// asks for everything the window remembers to be forgotten (resetRequested).
class MatchOptionActions final : public QObject {
    Q_OBJECT
  public:
    MatchOptionActions(QWidget& window, const quorvex::MatchOptions& options,
                       const RunChoices& choices);

    quorvex::MatchOptions Options() const;
    RunChoices Choices() const;

    // `edit`'s context menu gets the options after its own entries.
    void AddToContextMenu(QLineEdit& edit);
    // The menu the context menu of `edit` shows; the caller owns it.
    QMenu* CreateContextMenu(QLineEdit& edit) const;
    // Keeps `find`'s placeholder naming the options that are not the defaults.
    void ShowIn(QLineEdit& find);

    // The options that differ from the defaults, for the find box: "正则·不区分大小写".
    static QString Summary(const quorvex::MatchOptions& options);

    // Every option back at its default, each change told as a user's would be.
    void SetDefaults();

  signals:
    void changed(const quorvex::MatchOptions& options);
    void choicesChanged(const RunChoices& choices);
    void resetRequested();

  private:
    QAction* AddOption(QWidget& window, const char* name, const QString& text, bool checked);
    QAction* AddMatchOption(QWidget& window, const char* name, const QString& text, Qt::Key key,
                            bool checked);
    QAction* AddRunOption(QWidget& window, const char* name, const QString& text, bool checked);

    QAction* regex_;
    QAction* case_sensitive_;
    QAction* whole_word_;
    QAction* strict_;
    QAction* keep_going_;
    QAction* reset_;
};
