# The sample's characters: frames painted by picgen from pictures/characters.pic and packed by
# `chargen sheet` into one sheet per model and action (MODEL_ACTION.plist, frames MODEL_ACTION_NNNNN.png)
# and common.plist for the rest, as characters/ in base.zpk beside the skeletons of base/characters/.
# Sets sample_character_members (kv_add_zpk MEMBERS pairs) and the target sample_characters.
kv_add_pictures(sample_character_pictures DESCRIPTION pictures/characters.pic OUTPUT_DIR character_frames
                NAMES_VAR character_frames)
set(character_sheets)
foreach(frame ${character_frames})
  if(frame MATCHES "^([0-9]+_[0-9]+)_[0-9]+$")
    set(sheet ${CMAKE_MATCH_1})
  else()
    set(sheet common)
  endif()
  list(APPEND character_sheets ${sheet})
  list(APPEND character_sheet_${sheet} ${CMAKE_CURRENT_BINARY_DIR}/character_frames/${frame}.png)
endforeach()
list(REMOVE_DUPLICATES character_sheets)
set(sample_character_members)
set(character_outputs)
foreach(sheet ${character_sheets})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/characters/${sheet})
  add_custom_command(OUTPUT ${out}.plist ${out}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/characters
    COMMAND chargen sheet ${out}.plist ${character_sheet_${sheet}}
    DEPENDS chargen ${character_sheet_${sheet}}
    COMMENT "chargen sheet characters/${sheet}.plist"
    VERBATIM)
  list(APPEND character_outputs ${out}.plist ${out}.png)
  list(APPEND sample_character_members characters/${sheet}.plist ${out}.plist characters/${sheet}.png ${out}.png)
endforeach()
add_custom_target(sample_characters DEPENDS ${character_outputs})
add_dependencies(sample_characters sample_character_pictures)
