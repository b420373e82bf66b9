/*
 * Forwards publisher calls to static Java methods through callStaticVoid and drops its result, so
 * callers cannot tell a skipped call from one that ran.
 */
#include "platform/android/CallJava.h"

#include "platform/android/JavaCalls.h"

using kvandroid::callStaticVoid;
using kvandroid::kPublisherClass;

namespace {
const char* const kTextArg = "(Ljava/lang/String;)V";
}

// The braces build two JavaArg values in the signature's order: the text for the String, then 2000
// for the I.
void CallJava::initCall() { callStaticVoid(kPublisherClass, "initCall", "(Ljava/lang/String;I)V", {"init_call", 2000}); }
void CallJava::loginCall() { callStaticVoid(kPublisherClass, "loginCall", kTextArg, {"login_call"}); }
void CallJava::changeUser() { callStaticVoid(kPublisherClass, "changeUser", kTextArg, {"changeUser"}); }
void CallJava::setRoleInfoCall(const char* text) { callStaticVoid(kPublisherClass, "setRoleInfoCall", kTextArg, {text}); }
void CallJava::payCall(const char* text) { callStaticVoid(kPublisherClass, "payCall", kTextArg, {text}); }
void CallJava::closeCall() { callStaticVoid(kPublisherClass, "CloseCall", "()V"); }
