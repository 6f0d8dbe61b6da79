/*
 * Slices the trace image into one block per drive and writes them side by side as lines of text. A
 * drive_block reads one drive's head and samples; a chart_writer holds the blocks, works out their
 * times and sends the text. The times come first, because they need the reference block's trigger,
 * then the header lines, then the rows. Every piece is built in the same buffer, so the receiver
 * can't keep the view it is given. A refused piece ends the work.
 */
#include "nc_manager/trace/chart_text.h"

#include "shared/convert.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr f32 microseconds_per_second = 1e6F;
// The longest piece is a time with the 327 characters of the lowest 64-bit float.
constexpr std::size_t longest_piece = 512;

// What differs between the two formats. A pair is its time, after_time, the value and after_value;
// between_pairs goes in front of a pair unless it is the first of its row.
struct separators {
    std::string_view header_end;
    std::string_view between_pairs;
    std::string_view after_time;
    std::string_view after_value;
    std::string_view missing_time;
    std::string_view missing_value;
};

constexpr separators with_commas{"COLSEP=\"COMMA\" ,", "", ",", ",", "       ", "       "};
constexpr separators with_tabs{"", "\t", " \t ", " ", "      ", "     "};

// An unknown type counts as four bytes, so that the columns behind it are still found.
u32 ParIdTrace_ParDatSize(ParType type)
{
    return type == trace_float64 ? sizeof(f64) : sizeof(u32);
}

// The value must hold as many bytes as ParIdTrace_ParDatSize gives for the type. Integers are
// loaded as four bytes even if their type is narrower, and get ".0" behind them: 5 becomes "5.0".
void ParIdTrace_GetParDatString(TextBuilder& text, ParType type, Bytes value)
{
    if (type >= ParType::boolean && type <= ParType::int32)
        text.format("%d.0", load<i32>(value));
    else if (type >= ParType::uint8 && type <= ParType::uint32)
        text.format("%u.0", load<u32>(value));
    else if (type == ParType::float32)
        text.format("%.16f", f64{load<f32>(value)});
    else if (type == trace_float64)
        text.format("%.16f", load<f64>(value));
    else
        text.append("000000");
}

// A drive's block. One that is too short for its head has no columns, and it has only the rows that are really there.
class drive_block {
public:
    explicit drive_block(Bytes bytes)
    {
        ByteReader reader{bytes};
        head_ = reader.read<trace_block_head>();
        samples_ = reader.rest();
        // The count is compared first, so that a full list without an end mark isn't read past its
        // last column.
        while (column_count_ < traceChannelCount && head_.columns[column_count_].par_id != ParId::none)
            row_size_ += ParIdTrace_ParDatSize(head_.columns[column_count_++].type);
    }

    std::span<const trace_column> columns() const { return {head_.columns, column_count_}; }
    f64 period() const { return head_.period; }

    // The smaller of what the head claims and what the bytes hold. With columns of 8, 4 and 4
    // bytes a row has 16, so 100 bytes of samples give 6 rows even if the head says 10.
    u32 rows() const
    {
        const std::size_t present = row_size_ != 0 ? samples_.size() / row_size_ : 0;
        return head_.rows < present ? head_.rows : static_cast<u32>(present);
    }

    // Empty behind the last one.
    Bytes row(u32 index) const
    {
        return index < rows() ? samples_.subspan(std::size_t{index} * row_size_, row_size_) : Bytes{};
    }

    u32 trigger_us() const
    {
        // A block without columns has a row size of 0; the four bytes in its place avoid a
        // division by zero.
        const u32 rows_before = head_.bytes_before_trigger / (row_size_ != 0 ? row_size_ : u32{sizeof(u32)});
        // Rounded to whole microseconds. With a period of 0.00025 s, 64 bytes before the trigger
        // and rows of 16 bytes, the trigger lies 4 * 250 = 1000 us behind the first sample.
        const u32 period_us = truncated<u32>(f64{head_.period * microseconds_per_second} + 0.5).value_or(0);
        return head_.first_sample_us + rows_before * period_us;
    }

    f64 first_time(u32 zero_us) const
    {
        // The unsigned difference may wrap, and the cast turns it into a signed distance: 1000 -
        // 2000 gives -1000 us, or -0.001 s. This also holds when the clock has wrapped between the
        // two, as long as they are less than 2^31 us apart.
        return static_cast<i32>(head_.first_sample_us - zero_us) / f64{microseconds_per_second};
    }

private:
    trace_block_head head_{};
    Bytes samples_;
    unsigned column_count_ = 0;
    u32 row_size_ = 0;
};

class chart_writer {
public:
    chart_writer(const trace_image& image, const separators& form, text_receiver& receiver)
        : form_{form}, receiver_{receiver}, block_count_{image.block_lengths.size()}
    {
        ByteReader reader{image.bytes};
        reader.skip(sizeof(mtrc_bin_hdr));
        names_ = reader.take(block_count_ * sizeof(trace_block_name));
        for (std::size_t i = 0; i < block_count_; ++i)
            blocks_[i].bytes = reader.take(image.block_lengths[i]);

        // Any block can be the reference, so all must have been sliced before this.
        const u32 zero_us = drive_block{blocks_[image.reference_block].bytes}.trigger_us();
        for (timed_block& timed : blocks()) {
            const drive_block block{timed.bytes};
            timed.time = block.first_time(zero_us);
            if (block.rows() > row_count_)
                row_count_ = block.rows();
        }
    }

    bool write_header_lines(const calendar_time& now)
    {
        ByteReader names{names_};
        for (const timed_block& timed : blocks()) {
            const drive_block block{timed.bytes};
            // Read even for a block without columns, or the names behind it would go to the wrong
            // drives.
            const auto name = names.read<trace_block_name>();
            for (const trace_column& column : block.columns()) {
                if (!write_header_line(textOf(name.text), column.par_id, block.rows(), now))
                    return false;
            }
        }
        return true;
    }

    bool write_rows()
    {
        // Runs to the end of the longest block; shorter ones get blank pairs from there on, which
        // keeps the columns in place.
        for (u32 row = 0; row < row_count_; ++row) {
            if (!write_row(row))
                return false;
        }
        return true;
    }

private:
    struct timed_block {
        Bytes bytes;
        f64 time = 0; // of the next row
    };

    std::span<timed_block> blocks() { return {blocks_, block_count_}; }

    bool write_header_line(std::string_view name, ParId par_id, u32 rows, const calendar_time& now)
    {
        TextBuilder line{piece_};
        // The percent sign at the start is plain text, so this goes through append and not through
        // format.
        line.append("% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"").append(name).format(": ParID=%d, ", toNumber(par_id));
        line.format("%02u/%02u/%02u, %02u:%02u:%02u\"", now.month, now.day, now.year % 100U, now.hour, now.minute,
                    now.second);
        line.append(R"( XUNIT="time/s" YUNIT=" " FORMULA="DO_NOT_CHANGE_ORIGINAL_DATA")");
        line.format(" ROWS=%u COLS=2 ", rows).append(form_.header_end).append(line_end);
        return receiver_.take(line.text());
    }

    bool write_row(u32 row)
    {
        std::string_view lead;
        for (timed_block& timed : blocks()) {
            const drive_block block{timed.bytes};
            // Behind the block's last row this reader is empty, and so is each value taken from
            // it, which write_pair shows as missing.
            ByteReader values{block.row(row)};
            for (const trace_column& column : block.columns()) {
                if (!write_pair(lead, timed.time, column.type, values.take(ParIdTrace_ParDatSize(column.type))))
                    return false;
                lead = form_.between_pairs;
            }
            // The time is carried from row to row, so the rows must be written once and in order.
            timed.time += block.period();
        }
        return receiver_.take(line_end);
    }

    // With commas, a float of 1.5 at 0.00025 s becomes "0.000250,1.5000000000000000,".
    bool write_pair(std::string_view lead, f64 time, ParType type, Bytes value)
    {
        TextBuilder pair{piece_};
        pair.append(lead);
        if (value.empty())
            pair.append(form_.missing_time).append(form_.after_time).append(form_.missing_value);
        else
            ParIdTrace_GetParDatString(pair.format("%.6f", time).append(form_.after_time), type, value);
        return receiver_.take(pair.append(form_.after_value).text());
    }

    const separators& form_;
    text_receiver& receiver_;
    Bytes names_;
    timed_block blocks_[tracePointCount];
    std::size_t block_count_;
    u32 row_count_ = 0;
    char piece_[longest_piece]{};
};

} // namespace

bool write_chart_text(const trace_image& image, TraceFormat format, const calendar_time& now, text_receiver& receiver)
{
    chart_writer writer{image, format == TraceFormat::commaSeparated ? with_commas : with_tabs, receiver};
    return writer.write_header_lines(now) && writer.write_rows();
}

} // namespace vrd7::man
