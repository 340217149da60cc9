// An image deleted through one handle is gone for the other.
int main() {
    Image image = new Image();
    image.create2D(4, 4, IMAGE_FORMAT_RGBA8);
    Image kept = image;
    delete image;
    Image a = new Image();
    Image b = new Image();
    a.create2D(8, 8, IMAGE_FORMAT_RGBA8);
    return kept.getWidth() + b.getWidth();
}
