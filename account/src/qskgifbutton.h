#pragma once

#include "GifButton.h"

// The account side's animated button: the shared GifButton under the account
// side's own name, so its forms and callers stay within the account library.
class QSKGifButton : public GifButton
{
    Q_OBJECT
public:
    explicit QSKGifButton(QWidget *parent = nullptr) : GifButton(parent) {}
};
