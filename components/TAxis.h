#pragma once
// TAxis: one axis of the chart control TnaxGraph: the value at its origin, the value step and
// the pixel width of a major division, the number of divisions, the decimals and fonts of its
// numbers and its title. Every writer stores only a changed value and then tells the owner
// through OnChange; the owning chart recomputes its geometry there. No widgets here.
//
// Threads: the window thread (like the chart that owns it).

#include "platform/canvas/DrawingTools.h"

#include <QString>
#include <functional>

class TAxis {
public:
    // Which side of the chart the axis annotates.
    enum Kind { XAxisKind = 0, YAxisKind = 1, SecondYAxisKind = 2 };

    TAxis();

    // Called after every change, with this axis. Set by the owning chart.
    std::function<void(TAxis *)> OnChange;

    // When true the axis draws neither numbers nor title and its numbers take no margin space:
    // the owner annotates it itself (from the chart's OnPaint).
    bool UseCustomAnnotation() const { return useCustomAnnotation_; }
    void SetUseCustomAnnotation(bool value);
    // Font of the numbers (Arial 9 pt bold black).
    const platform::canvas::TFont &Font() const { return font_; }
    void SetFont(const platform::canvas::TFont &value);
    // The axis title; empty means none.
    const QString &AxisLabel() const { return axisLabel_; }
    void SetAxisLabel(const QString &value);
    // Font of the title (Arial 9 pt black).
    const platform::canvas::TFont &LabelFont() const { return labelFont_; }
    void SetLabelFont(const platform::canvas::TFont &value);
    // Pixels between the numbers and the title.
    int AxisLabelOffset() const { return axisLabelOffset_; }
    void SetAxisLabelOffset(int value);
    // Value at the origin of the axis.
    double OriginValue() const { return originValue_; }
    void SetOriginValue(double value);
    // Value step per major division; 0 is ignored.
    double ScalePerDivision() const { return scalePerDivision_; }
    void SetScalePerDivision(double value);
    // Major divisions; 0 gives 1, a negative value its absolute value.
    int NumberOfDivisions() const { return numberOfDivisions_; }
    void SetNumberOfDivisions(int value);
    // Screen pixels per major division; 0 is ignored (scales divide by it), a negative value
    // gives its absolute value.
    int DivisionWidth() const { return divisionWidth_; }
    void SetDivisionWidth(int value);
    // Kept and notified; no drawing uses it. Absolute value.
    int NumberOfFixed() const { return numberOfFixed_; }
    void SetNumberOfFixed(int value);
    // Decimals of the numbers. Absolute value.
    int NumberOfDecimals() const { return numberOfDecimals_; }
    void SetNumberOfDecimals(int value);
    // Length of the tick marks in pixels. Absolute value.
    int TicLength() const { return ticLength_; }
    void SetTicLength(int value);
    // Pixels between a tick's end and its number. Absolute value.
    int NumberOffset() const { return numberOffset_; }
    void SetNumberOffset(int value);
    // Set by the owning chart: X, Y or second Y axis.
    Kind AxisKind() const { return kind_; }
    void SetAxisKind(Kind kind) { kind_ = kind; }

    // The i-th number of the annotation (i = 0 ... NumberOfDivisions): the origin plus i
    // division steps, added up one by one, in fixed notation with NumberOfDecimals decimals
    // and the regional decimal separator.
    QString NumberText(int i) const;

private:
    void changed();

    bool useCustomAnnotation_ = false;
    platform::canvas::TFont font_;
    QString axisLabel_;
    platform::canvas::TFont labelFont_;
    int axisLabelOffset_ = 5;
    double originValue_ = 0.0;
    double scalePerDivision_ = 10.0;
    int numberOfDivisions_ = 3;
    int divisionWidth_ = 64;
    int numberOfFixed_ = 3;
    int numberOfDecimals_ = 1;
    int ticLength_ = 5;
    int numberOffset_ = 5;
    Kind kind_ = YAxisKind;
};
