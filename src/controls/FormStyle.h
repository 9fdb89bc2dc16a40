#pragma once

#include <QProxyStyle>

namespace quorvel {

// The look of the windows' frames and option buttons, drawn so that the controls fit the
// positions of the window designs: a frame's caption interrupts its top line, and an option
// button's label starts close to its indicator.
class FormStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormStyle)

public:
    // The style shared by every window; it lives as long as the application.
    static QStyle *shared();

    // A form style over the application's style.
    explicit FormStyle(QObject *parent = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

} // namespace quorvel
