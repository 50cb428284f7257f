/*
 * Finds the text a widget paints by rendering it onto a device without pixels, whose engine
 * appends text items to a vector instead of drawing them. The engine holds only a reference to
 * that vector, which must therefore outlive the device. The recorded positions then let the pieces
 * within one area be picked and joined.
 */
#include "drawn_text.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

// Paints nothing; keeps each text item with where it went.
class TextRecordingEngine final : public QPaintEngine {
  public:
    // With all features claimed, QPainter does not emulate missing ones, which could turn text
    // into other drawing calls.
    explicit TextRecordingEngine(std::vector<DrawnText>& drawn)
        : QPaintEngine(QPaintEngine::AllFeatures), drawn_(drawn) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Text arrives in the painter's coordinates, so the last transform is kept: under a shift by
    // (10, 20), text at (5, 12) is recorded at (15, 32).
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) {
            transform_ = state.transform();
        }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // Only the position is mapped; the width stays unscaled.
        drawn_.push_back({transform_.map(at), item.width(), item.text()});
    }
    Type type() const override { return QPaintEngine::User; }

  private:
    std::vector<DrawnText>& drawn_;
    QTransform transform_;
};

class TextRecordingDevice final : public QPaintDevice {
  public:
    TextRecordingDevice(QSize size, std::vector<DrawnText>& drawn) : size_(size), engine_(drawn) {}

    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

  private:
    QSize size_;
    // Mutable because the const paintEngine() hands it out as non-const.
    mutable TextRecordingEngine engine_;
};

}  // namespace

std::vector<DrawnText> DrawnTexts(QWidget& widget) {
    std::vector<DrawnText> drawn;
    TextRecordingDevice device(widget.size(), drawn);
    widget.render(&device);
    return drawn;
}

QString DrawnTextIn(const std::vector<DrawnText>& drawn, const QRect& area) {
    std::vector<const DrawnText*> inside;
    for (const DrawnText& text : drawn) {
        // Only the start counts, rounded to whole pixels: x 9.6 is inside an area from 10, while
        // text that starts further left and runs into it is left out.
        if (area.contains(text.at.toPoint())) {
            inside.push_back(&text);
        }
    }
    // Ordered by x alone, so an area with several lines would mix their pieces.
    std::sort(inside.begin(), inside.end(),
              [](const DrawnText* a, const DrawnText* b) { return a->at.x() < b->at.x(); });
    QString joined;
    for (const DrawnText* text : inside) {
        joined += text->text;
    }
    return joined;
}
