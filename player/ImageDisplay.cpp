#include "ImageDisplay.h"

#include "FFmpeg.h"

#include <QMatrix3x3>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWindow>
#include <QVBoxLayout>
#include <QtDebug>

#include <memory>
#include <mutex>

namespace {

const char *const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
varying highp vec2 coord;
void main()
{
    coord = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Planes in units 0-2 as luminance textures; an RGB image in unit 0.
const char *const kFragmentShader = R"(
varying highp vec2 coord;
uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;
uniform mediump mat3 matrix;
uniform mediump vec3 offset;
uniform bool rgb;
void main()
{
    if (rgb) {
        gl_FragColor = vec4(texture2D(planeY, coord).rgb, 1.0);
        return;
    }
    mediump vec3 yuv = vec3(texture2D(planeY, coord).r, texture2D(planeU, coord).r,
                            texture2D(planeV, coord).r);
    gl_FragColor = vec4(clamp(matrix * (yuv - offset), 0.0, 1.0), 1.0);
}
)";

// Row-major YUV -> RGB for the frame's colour space and range. Untagged pictures take
// BT.601, as a plain software conversion would.
void colourMatrix(const AVFrame *frame, float matrix[9], float offset[3])
{
    double kr = 0.299, kb = 0.114;
    if (frame->colorspace == AVCOL_SPC_BT709) {
        kr = 0.2126;
        kb = 0.0722;
    } else if (frame->colorspace == AVCOL_SPC_BT2020_NCL ||
               frame->colorspace == AVCOL_SPC_BT2020_CL) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double kg = 1.0 - kr - kb;
    const bool full = frame->color_range == AVCOL_RANGE_JPEG ||
                      frame->format == AV_PIX_FMT_YUVJ420P ||
                      frame->format == AV_PIX_FMT_YUVJ422P ||
                      frame->format == AV_PIX_FMT_YUVJ444P || frame->format == AV_PIX_FMT_YUVJ440P;
    const double ys = full ? 1.0 : 255.0 / 219.0;
    const double cs = full ? 1.0 : 255.0 / 224.0;
    const double m[9] = {ys,
                         0.0,
                         2.0 * (1.0 - kr) * cs,
                         ys,
                         -2.0 * kb * (1.0 - kb) / kg * cs,
                         -2.0 * kr * (1.0 - kr) / kg * cs,
                         ys,
                         2.0 * (1.0 - kb) * cs,
                         0.0};
    for (int i = 0; i < 9; ++i)
        matrix[i] = float(m[i]);
    offset[0] = full ? 0.0f : 16.0f / 255.0f;
    offset[1] = offset[2] = 128.0f / 255.0f;
}

} // namespace

// The GL window inside the view. Its picture state is shared with the decoding thread
// under m_mux; everything else belongs to the GUI thread.
class PictureWindow : public QOpenGLWindow, protected QOpenGLFunctions
{
public:
    PictureWindow() : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate) {}
    ~PictureWindow() override;

    void setImage(const QImage &image);
    void setFrame(AVFrame *frame);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void uploadFrame(AVFrame *frame);
    void uploadImage(const QImage &image);
    void uploadPlane(int index, const uint8_t *data, int stride, int width, int height,
                     GLenum format, int bytesPerPixel);
    void releaseGL();

    std::mutex m_mux;
    // What arrived last: either a picture or an image.
    AVFrame *m_frame = nullptr;
    QImage m_img;
    bool m_changed = false;

    std::unique_ptr<QOpenGLShaderProgram> m_program;
    GLuint m_textures[3] = {0, 0, 0};
    QSize m_textureSizes[3];
    GLenum m_textureFormats[3] = {0, 0, 0};
    bool m_uploaded = false;
    bool m_rgb = false;
    float m_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_offset[3] = {0, 0, 0};
};

ImageDisplay::ImageDisplay(QWidget *parent) : QWidget(parent)
{
    m_window = new PictureWindow;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QWidget::createWindowContainer(m_window, this));
}

// The container deletes the window.
ImageDisplay::~ImageDisplay() = default;

void ImageDisplay::Repaint(const QImage &image)
{
    m_window->setImage(image);
}

void ImageDisplay::RepaintFrame(AVFrame *frame)
{
    m_window->setFrame(frame);
}

PictureWindow::~PictureWindow()
{
    if (context()) {
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
    av_frame_free(&m_frame);
}

bool ImageDisplay::canShow(int pixelFormat)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(pixelFormat));
    if (!desc || desc->nb_components != 3 || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                        AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA)))
        return false;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor &c = desc->comp[i];
        if (c.plane != i || c.depth != 8 || c.step != 1 || c.shift != 0 || c.offset != 0)
            return false;
    }
    return true;
}

void PictureWindow::setImage(const QImage &image)
{
    {
        std::unique_lock<std::mutex> locker(m_mux);
        m_img = image.copy();
        av_frame_free(&m_frame);
        m_changed = true;
    }
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void PictureWindow::setFrame(AVFrame *frame)
{
    if (!frame)
        return;
    if (!ImageDisplay::canShow(frame->format) || frame->width <= 0 || frame->height <= 0) {
        av_frame_free(&frame);
        return;
    }
    {
        std::unique_lock<std::mutex> locker(m_mux);
        // The picture shown last is kept until the next, so that a new GL context can draw
        // it again.
        av_frame_free(&m_frame);
        m_frame = frame;
        m_img = QImage();
        m_changed = true;
    }
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void PictureWindow::initializeGL()
{
    initializeOpenGLFunctions();
    m_program = std::make_unique<QOpenGLShaderProgram>();
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) ||
        !m_program->link()) {
        qWarning() << "picture shaders:" << m_program->log();
        m_program.reset();
        return;
    }
    glGenTextures(3, m_textures);
    for (GLuint texture : m_textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // A software rasteriser filters a shrunk picture at great cost; nearest samples
        // of a preview look the same.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    for (int i = 0; i < 3; ++i) {
        m_textureSizes[i] = QSize();
        m_textureFormats[i] = 0;
    }
    std::unique_lock<std::mutex> locker(m_mux);
    m_uploaded = false;
    m_changed = true;
}

void PictureWindow::releaseGL()
{
    if (m_textures[0])
        glDeleteTextures(3, m_textures);
    for (GLuint &texture : m_textures)
        texture = 0;
    m_program.reset();
    m_uploaded = false;
}

void PictureWindow::uploadPlane(int index, const uint8_t *data, int stride, int width, int height,
                                GLenum format, int bytesPerPixel)
{
    glActiveTexture(GL_TEXTURE0 + index);
    glBindTexture(GL_TEXTURE_2D, m_textures[index]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // OpenGL ES 2 has no row length: rows that are not packed are copied together first.
    const QOpenGLContext *gl = context();
    const bool rowLength = !gl->isOpenGLES() || gl->format().majorVersion() >= 3;
    QByteArray packed;
    const int rowBytes = width * bytesPerPixel;
    if (stride != rowBytes && (!rowLength || stride < 0 || stride % bytesPerPixel)) {
        packed.resize(rowBytes * height);
        for (int y = 0; y < height; ++y)
            memcpy(packed.data() + y * rowBytes, data + qptrdiff(y) * stride, rowBytes);
        data = reinterpret_cast<const uint8_t *>(packed.constData());
        stride = rowBytes;
    }
    if (rowLength)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    const QSize size(width, height);
    if (m_textureSizes[index] != size || m_textureFormats[index] != format) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                     data);
        m_textureSizes[index] = size;
        m_textureFormats[index] = format;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, data);
    }
    if (rowLength)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void PictureWindow::uploadFrame(AVFrame *frame)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    for (int i = 0; i < 3; ++i) {
        const int w = i ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
        const int h = i ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        uploadPlane(i, frame->data[i], frame->linesize[i], w, h, GL_LUMINANCE, 1);
    }
    colourMatrix(frame, m_matrix, m_offset);
    m_rgb = false;
}

void PictureWindow::uploadImage(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    uploadPlane(0, rgba.constBits(), rgba.bytesPerLine(), rgba.width(), rgba.height(), GL_RGBA, 4);
    m_rgb = true;
}

void PictureWindow::paintGL()
{
    const qreal ratio = devicePixelRatio();
    glViewport(0, 0, int(width() * ratio), int(height() * ratio));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_program)
        return;
    {
        std::unique_lock<std::mutex> locker(m_mux);
        if (!m_frame && m_img.isNull()) {
            qDebug() << "m_img is no data!";
            return;
        }
        if (m_changed) {
            if (m_frame)
                uploadFrame(m_frame);
            else
                uploadImage(m_img);
            m_changed = false;
            m_uploaded = true;
        }
    }
    if (!m_uploaded)
        return;
    static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // Texture rows start at the picture's top.
    static const GLfloat coords[] = {0, 1, 1, 1, 0, 0, 1, 0};
    m_program->bind();
    m_program->setUniformValue("planeY", 0);
    m_program->setUniformValue("planeU", 1);
    m_program->setUniformValue("planeV", 2);
    m_program->setUniformValue("rgb", m_rgb);
    m_program->setUniformValue("matrix", QMatrix3x3(m_matrix));
    m_program->setUniformValue("offset", QVector3D(m_offset[0], m_offset[1], m_offset[2]));
    m_program->enableAttributeArray("position");
    m_program->enableAttributeArray("texCoord");
    m_program->setAttributeArray("position", positions, 2);
    m_program->setAttributeArray("texCoord", coords, 2);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_program->disableAttributeArray("position");
    m_program->disableAttributeArray("texCoord");
    m_program->release();
    glActiveTexture(GL_TEXTURE0);
}
