#pragma once

// Stores a property's new value; true when it differed, so the setter knows to repaint.
template <typename T>
bool AssignProperty(T& field, const T& value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}
