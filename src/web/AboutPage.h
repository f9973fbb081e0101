#pragma once

#include <QByteArray>
#include <QString>

// The body of the about page: the product's name, a rule, the notice line and the home page.
QString AboutPageBody();
// The same as the page's ISO-8859-1 bytes, made once.
const QByteArray& AboutPageBodyBytes();
