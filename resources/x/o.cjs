/* Quorvel's skin: a Qt style sheet. The program applies it to its main window when this file
   stands in the program's folder as x/o.cjs; delete it for the plain look. Sizes and paddings
   stay as they are, so every control keeps its place. */

QPushButton {
    color: #1d2b3a;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fdfdfd, stop: 1 #dde5ee);
    border: 1px solid #8797ab;
    border-radius: 3px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #cadcf1);
    border-color: #2a64a0;
}
QPushButton:pressed {
    background-color: #b7cfea;
}
QPushButton:disabled {
    color: #8c8c8c;
    border-color: #b4bcc6;
}

QProgressBar {
    color: #1d2b3a;
    background-color: #ffffff;
    border: 1px solid #8797ab;
    border-radius: 3px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #8dbbe8;
}

QTreeWidget {
    background-color: #ffffff;
    border: 1px solid #8797ab;
    selection-background-color: #2a64a0;
    selection-color: #ffffff;
}
QHeaderView::section {
    color: #1d2b3a;
    background-color: #e6ecf3;
    border: none;
    border-right: 1px solid #b3bfcd;
    border-bottom: 1px solid #b3bfcd;
    padding: 1px 4px;
}

QLineEdit {
    background-color: #ffffff;
    border: 1px solid #8797ab;
    border-radius: 2px;
    padding: 0 2px;
}
QLineEdit:disabled {
    color: #7a7a7a;
    background-color: #eceff3;
}
