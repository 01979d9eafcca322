#pragma once
// The Material Design colour palette. A hue without a shade means shade 500.
#include <QColor>

namespace vpos::material {

enum class Hue {
    Red, Pink, Purple, DeepPurple, Indigo, Blue, LightBlue, Cyan, Teal, Green,
    LightGreen, Lime, Yellow, Amber, Orange, DeepOrange, Brown, Grey, BlueGrey
};

// shade: 50, 100, 200, ..., 900; accents 0xA100, 0xA200, 0xA400, 0xA700
// (Brown, Grey and BlueGrey have no accents). An unknown shade gives shade 500.
QColor color(Hue hue, int shade = 500);

inline QColor red(int s = 500) { return color(Hue::Red, s); }
inline QColor pink(int s = 500) { return color(Hue::Pink, s); }
inline QColor purple(int s = 500) { return color(Hue::Purple, s); }
inline QColor deepPurple(int s = 500) { return color(Hue::DeepPurple, s); }
inline QColor indigo(int s = 500) { return color(Hue::Indigo, s); }
inline QColor blue(int s = 500) { return color(Hue::Blue, s); }
inline QColor lightBlue(int s = 500) { return color(Hue::LightBlue, s); }
inline QColor cyan(int s = 500) { return color(Hue::Cyan, s); }
inline QColor teal(int s = 500) { return color(Hue::Teal, s); }
inline QColor green(int s = 500) { return color(Hue::Green, s); }
inline QColor lightGreen(int s = 500) { return color(Hue::LightGreen, s); }
inline QColor lime(int s = 500) { return color(Hue::Lime, s); }
inline QColor yellow(int s = 500) { return color(Hue::Yellow, s); }
inline QColor amber(int s = 500) { return color(Hue::Amber, s); }
inline QColor orange(int s = 500) { return color(Hue::Orange, s); }
inline QColor deepOrange(int s = 500) { return color(Hue::DeepOrange, s); }
inline QColor brown(int s = 500) { return color(Hue::Brown, s); }
inline QColor grey(int s = 500) { return color(Hue::Grey, s); }
inline QColor blueGrey(int s = 500) { return color(Hue::BlueGrey, s); }

// Black and white at an opacity in percent ("black 87 %").
inline QColor black(int percent = 100) { return QColor(0, 0, 0, qRound(255 * percent / 100.0)); }
inline QColor white(int percent = 100) { return QColor(255, 255, 255, qRound(255 * percent / 100.0)); }
// The colour at an opacity in percent.
inline QColor withOpacity(QColor c, double percent) { c.setAlphaF(float(percent / 100.0)); return c; }

}  // namespace vpos::material
