/*
 * Out-of-line factory for cells, built through the createInitialized helper.
 */
#include "engine/extensions/TableViewCell.h"

namespace engine {

TableViewCell* TableViewCell::create() { return createInitialized<TableViewCell>(); }

}  // namespace engine
