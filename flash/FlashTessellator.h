/* FlashTessellator: the movie's one curve flattener and band triangulator, shared by every
 * shape it draws. It holds nothing yet: shapes are not drawn.
 */

#pragma once

class FlashTessellator {
public:
    FlashTessellator() = default;
    FlashTessellator(const FlashTessellator &) = delete;
    FlashTessellator &operator=(const FlashTessellator &) = delete;
};
