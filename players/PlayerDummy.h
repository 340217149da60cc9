/* PlayerDummy: a camera that moves only when its node is moved (by a script, the editor or a
 * parent node). It adds nothing to Player but its node type (47).
 */

#pragma once

#include "players/Player.h"

class PlayerDummy : public Player {
public:
    PlayerDummy();

    Node *clone() const override;
};
