#pragma once
// Precompiled for vaskorine_ui.
#include "core/pch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
