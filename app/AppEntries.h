// The start-up entries the Java side calls: the JNI load hook and the renderer's initialisation, in a
// form the desktop host can call too.
#pragma once

#include <jni.h>

extern "C" {
// Stores the VM in the engine's JNI helper and caches the Java classes the bridge calls; returns JNI 1.4.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
}

// When the director has no GL view yet: gives the shared view the surface size, creates the
// application and runs it; otherwise nothing. Returns the application it created, else null.
class GameApplication;
GameApplication* kvRendererInit(int width, int height);
