/* releaseObject: a COM object given back and its pointer emptied, for the Direct3D 9 classes
 * that own objects of the device (a null pointer is left alone).
 *
 * Rules of use: the back end's .cpp files only, after D3D9Functions.h.
 */

#pragma once

template <class Object>
void releaseObject(Object *&object) {
    if (object)
        object->Release();
    object = nullptr;
}
