/*
 * Builds a row cell through the engine's createInitialized helper.
 */
#include "framework/orvane/ui/KvTableViewCell.h"

KvTableViewCell* KvTableViewCell::create() { return engine::createInitialized<KvTableViewCell>(); }
