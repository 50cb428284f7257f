// quorvex-import-timed: the window program with ImportProbe answering "导入", for
// bench/import_dialog.sh. It starts with an empty list; the import dialog opens on the
// current folder.
//   quorvex-import-timed [--banner-url URL]

#include <QApplication>
#include <QUrl>
#include <cstring>

#include "banner_page.h"
#include "import_probe.h"
#include "qt_translation.h"
#include "text/code_page.h"
#include "tform1.h"
#include "web_sandbox.h"

int main(int argc, char** argv) {
    ConfigureWebSandbox();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(TForm1::kApplicationTitle));
    InstallChineseQtTranslation(app);
    QUrl banner = BannerAddress();
    if (argc == 3 && std::strcmp(argv[1], "--banner-url") == 0) {
        banner = QUrl(QString::fromUtf8(argv[2]));
    }
    const quorvex::CodePage ansi = quorvex::CodePage::FromEnvironment();
    ImportProbe probe;
    TForm1 form(ansi, probe, {}, banner);
    probe.Watch(form);
    form.show();
    return app.exec();
}
