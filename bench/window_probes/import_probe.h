#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "dialog_runner.h"

class TForm1;
class QWidget;

// Times "导入" for bench/import_dialog.sh. Runs the file dialog as the program does and
// writes to standard error, as each is taken:
//   listed      from the click on "导入" to the dialog's list drawn with the folder in it;
//   select all  from Ctrl+A in the list to the list drawn again;
//   open        from "打开" to the window's list drawn with the chosen rows in it;
// then ends the program. Each time runs until the event loop has turned after the paint.
class ImportProbe : public QObject, public DialogRunner {
  public:
    void Watch(TForm1& window);
    std::optional<std::vector<std::string>> ChooseFiles(ImportDialog& dialog) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Awaited { kNothing, kListed, kSelectAll, kOpen };

    static const char* Label(Awaited what);
    void Await(Awaited what);
    bool Paints(QObject* watched) const;
    void TakeAfterThisPaint();

    TForm1* window_ = nullptr;
    QWidget* import_button_ = nullptr;
    QWidget* entry_list_ = nullptr;
    QWidget* window_list_ = nullptr;
    QElapsedTimer since_;
    Awaited awaited_ = Awaited::kNothing;
    std::optional<std::size_t> chosen_count_;
};
