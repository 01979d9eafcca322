#pragma once
// The controls of the sign-in pages. There is one form per control on every
// platform this till runs on.
#include "shared/theme/theme.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QWidget>

namespace vpos {

// Always false: the till runs on desktops only.
constexpr bool isIOSPlatform = false;

// A filled button; an action of none disables it.
class PlatformButton : public MaterialButton {
    Q_OBJECT
public:
    PlatformButton(const QString& text, std::function<void()> onPressed, QWidget* parent = nullptr);
    void setOnPressed(std::function<void()> onPressed);

private:
    std::function<void()> m_onPressed;
};

// A page with a body and a background colour of the theme.
class PlatformScaffold : public QWidget {
    Q_OBJECT
public:
    PlatformScaffold(QWidget* body, ColorRole background, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorRole m_background;
};

// An outlined text field; obscured input is shown as dots.
class PlatformTextField : public MaterialTextField {
    Q_OBJECT
public:
    explicit PlatformTextField(const QString& label = {}, const QString& hint = {}, const QString& leadingIcon = {},
                               bool obscureText = false, QWidget* parent = nullptr);
};

class PlatformLoadingIndicator : public LoadingIndicator {
    Q_OBJECT
public:
    using LoadingIndicator::LoadingIndicator;
};

}  // namespace vpos
