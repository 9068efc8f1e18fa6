/*
 * Keeps an append-only sequence of samples in blocks of BlockSize elements and reads it back by
 * index or with a forward iterator. An index splits into a block number and a slot in that block,
 * and count separates filled slots from spare ones. Adding a block leaves the earlier ones in
 * place, so a reference to a sample stays good while more are appended, but not after clear().
 */
#pragma once
// The samples of a whole plan, each stored once, in path order. They are kept in blocks
// that never move: a plan of millions of samples grows without copying what it holds, and
// without asking for room it will not use.

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

template <class State>
class SampleStore
{
public:
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool isEmpty() const { return count == 0; }

    // Index 20000 is slot 3616 of block 2 (2 * 8192 = 16384). Nothing checks the range: k must be
    // below count.
    const State &operator[](std::size_t k) const { return blocks[k / BlockSize][k % BlockSize]; }
    State &operator[](std::size_t k) { return blocks[k / BlockSize][k % BlockSize]; }
    const State &front() const { return (*this)[0]; }
    // Needs at least one sample: with count 0 the index would wrap round to the largest size_t.
    const State &back() const { return (*this)[count - 1]; }
    const State &first() const { return front(); }
    const State &last() const { return back(); }

    void append(const State &s)
    {
        // An empty store and a full last block both give remainder 0, so one test covers the first
        // block and the later ones.
        if (count % BlockSize == 0)
            blocks.push_back(std::make_unique<State[]>(BlockSize));
        (*this)[count++] = s;
    }
    template <class Range>
    void appendAll(const Range &states)
    {
        for (const State &s : states)
            append(s);
    }
    void clear()
    {
        blocks.clear();
        count = 0;
    }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = State;
        using difference_type = std::ptrdiff_t;
        using pointer = const State *;
        using reference = const State &;

        const_iterator(const SampleStore *store, std::size_t k)
            : store(store), k(k)
        {
        }
        reference operator*() const { return (*store)[k]; }
        pointer operator->() const { return &(*store)[k]; }
        const_iterator &operator++()
        {
            ++k;
            return *this;
        }
        // Compares positions only, so both iterators must come from the same store.
        bool operator==(const const_iterator &o) const { return k == o.k; }
        bool operator!=(const const_iterator &o) const { return k != o.k; }

    private:
        const SampleStore *store;
        std::size_t k;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }

private:
    static constexpr std::size_t BlockSize = 8192;
    std::vector<std::unique_ptr<State[]>> blocks;
    std::size_t count = 0;
};
