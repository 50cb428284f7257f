#include "skin_data.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

// The resources live in a static library; Q_INIT_RESOURCE must stand outside namespaces.
static void InitSkinResources() {
    Q_INIT_RESOURCE(quorvex);
}

namespace {

constexpr const char* kMarker = "skin";

bool LeftToSystem(const QWidget& widget) {
    return widget.property("tag").toInt() == SkinData::kSystemTag;
}

}  // namespace

SkinData::SkinData(QObject* parent, const QString& sheet_resource) : QObject(parent) {
    InitSkinResources();
    QFile file(sheet_resource);
    if (file.open(QIODevice::ReadOnly)) {
        sheet_ = QString::fromUtf8(file.readAll());
    }
    active_ = !sheet_.isEmpty();
    if (active_) {
        qApp->installEventFilter(this);
    }
}

SkinData::~SkinData() {
    if (active_) {
        qApp->removeEventFilter(this);
    }
}

bool SkinData::eventFilter(QObject* watched, QEvent* event) {
    // Polish comes before a widget is first shown, when its children exist already.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !widget->property(kMarker).isValid()) {
            Skin(*widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void SkinData::Skin(QWidget& window) const {
    // Every rule of the sheet names [skin="on"], so marking decides which widgets it reaches.
    window.setProperty(kMarker, LeftToSystem(window) ? "off" : "on");
    for (QWidget* child : window.findChildren<QWidget*>()) {
        child->setProperty(kMarker, LeftToSystem(*child) ? "off" : "on");
    }
    window.setStyleSheet(sheet_);
}
