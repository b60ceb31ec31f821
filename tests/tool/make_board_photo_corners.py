#!/usr/bin/env python3
"""Prints OpenCV's corners of its sample photographs left01.jpg .. left14.jpg as a C++ header:

    /usr/bin/python3 tests/tool/make_board_photo_corners.py > tests/tool/board_photo_corners.h

Needs python3-opencv and opencv-doc (the photographs)."""
import cv2, os
d = '/usr/share/doc/opencv-doc/examples/data/'
out = []
out.append('// OpenCV ' + cv2.__version__ + "'s corners of its sample photographs left01.jpg .. left14.jpg (Debian package")
out.append('// opencv-doc, /usr/share/doc/opencv-doc/examples/data/; left10 is not among them), a board of 9 x 6 inner')
out.append('// corners, made by /usr/bin/python3 tests/tool/make_board_photo_corners.py > tests/tool/board_photo_corners.h:')
out.append('//   g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)')
out.append('//   ok, c = cv2.findChessboardCorners(g, (9, 6), cv2.CALIB_CB_ADAPTIVE_THRESH | cv2.CALIB_CB_NORMALIZE_IMAGE)')
out.append('//   c = cv2.cornerSubPix(g, c, (5, 5), (-1, -1), (cv2.TERM_CRITERIA_EPS + cv2.TERM_CRITERIA_MAX_ITER, 30, 0.001))')
out.append('// Pixel coordinates with the origin at the centre of the top-left pixel, in OpenCV\'s order.')
out.append('#ifndef QVMATH_TESTS_TOOL_BOARD_PHOTO_CORNERS_H')
out.append('#define QVMATH_TESTS_TOOL_BOARD_PHOTO_CORNERS_H')
out.append('')
out.append('namespace board_photos {')
out.append('')
out.append('struct Photo {')
out.append('  const char* name;')
out.append('  double xy[54][2];')
out.append('};')
out.append('')
out.append('constexpr Photo kPhotos[] = {')
for k in range(1, 15):
    f = d + 'left%02d.jpg' % k
    if not os.path.exists(f):
        continue
    g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
    ok, c = cv2.findChessboardCorners(g, (9, 6), cv2.CALIB_CB_ADAPTIVE_THRESH | cv2.CALIB_CB_NORMALIZE_IMAGE)
    assert ok
    c = cv2.cornerSubPix(g, c, (5, 5), (-1, -1), (cv2.TERM_CRITERIA_EPS + cv2.TERM_CRITERIA_MAX_ITER, 30, 0.001))
    out.append('    {"left%02d.jpg",' % k)
    out.append('     {')
    pts = ['{%.4f, %.4f}' % (p[0][0], p[0][1]) for p in c]
    for i in range(0, 54, 4):
        out.append('         ' + ', '.join(pts[i:i + 4]) + ',')
    out.append('     }},')
out.append('};')
out.append('')
out.append('}  // namespace board_photos')
out.append('')
out.append('#endif  // QVMATH_TESTS_TOOL_BOARD_PHOTO_CORNERS_H')
print('\n'.join(out))
