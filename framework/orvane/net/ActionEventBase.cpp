/*
 * Empty defaults, so a message class overrides only the direction it needs.
 */
#include "framework/orvane/net/ActionEventBase.h"

void ActionEventBase::unpackFromBuffer(iBinaryReader*) {}

void ActionEventBase::packToBuffer(iBinaryWriter*) {}
