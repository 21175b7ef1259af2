// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace scrivlet {

class OpacityLayer;
class UserDefaults;

// One pro tip: a white rounded card with the tip's picture (framed in light grey), its text, the
// check box that turns automatic tips off (it follows and sets "kSuppressProTipsKey" at once) and
// the button that closes the tip's window.
//
// The share tip swaps its picture between the image and the link form of the share menu:
// toggleImage fades the other picture in over 0.1 s on top of the current one, then drops the
// old one.
class ProTipView final : public QWidget {
    Q_OBJECT
public:
    // The tip named `identifier` ("DragViewController", ...).
    ProTipView(const QString& identifier, UserDefaults& defaults, QWidget* parent = nullptr);
    ~ProTipView() override;

    QString identifier() const { return m_identifier; }

    QCheckBox* suppressCheckbox() const { return m_suppress; }
    QWidget* imageView() const { return m_imageView; }
    QLabel* label() const { return m_label; }
    QPushButton* button() const { return m_button; }
    // The name of the picture shown.
    QString imageName() const;

    // Shows the other form of the share picture (see the class comment).
    void toggleImage();
    // True while a new picture fades in.
    bool isSwappingImage() const;

    // Makes the button invisible (it keeps its place and its clicks, as a tip from the Help menu
    // has it).
    void setButtonTransparent();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeImageView(const QString& name);
    void imageSwapDidStop();

    QString m_identifier;
    UserDefaults& m_defaults;
    QWidget* m_imageView = nullptr;
    QWidget* m_incomingImageView = nullptr;
    std::unique_ptr<OpacityLayer> m_incomingLayer;
    QLabel* m_label = nullptr;
    QCheckBox* m_suppress = nullptr;
    QPushButton* m_button = nullptr;
    Observation m_suppressObservation;
};

} // namespace scrivlet
