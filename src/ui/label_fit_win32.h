#pragma once

class CLabelUI;
class CWindowHostUI;

// Gives a one-line label the width of its text in its font and style, plus
// its text padding, so that a row that centres it with its neighbours
// centres what is drawn. The text's "%{key}" tokens count as the texts they
// stand for. The label is laid out anew at the next paint.
void FitLabelWidth(CWindowHostUI& host, CLabelUI& label);
